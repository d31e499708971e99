// Byte file buffers opened from 16-bit paths through the path codec.
#include "platform/filebuf.h"

#include "os/fs.h"

TorvidFilebuf::~TorvidFilebuf() = default;

CReadFilebuf::CReadFilebuf(const char16_t* path) {
    if (path) os::OpenFilebuf(*this, path, std::ios::in | std::ios::binary);
}

CReadFilebuf::~CReadFilebuf() = default;

CWriteFilebuf::CWriteFilebuf(const char16_t* path) {
    if (path) os::OpenFilebuf(*this, path, std::ios::out);
}

CWriteFilebuf::~CWriteFilebuf() = default;
