// Byte file buffers opened from 16-bit paths in one step.
#pragma once

#include <fstream>

// The common base of the two file buffers; never made by itself.
class TorvidFilebuf : public std::basic_filebuf<char> {
  public:
    ~TorvidFilebuf() override;

  protected:
    TorvidFilebuf() = default;
};

// Opens a file for reading bytes unchanged (binary); is_open() is false when
// it cannot be opened. Nothing denies sharing.
class CReadFilebuf : public TorvidFilebuf {
  public:
    explicit CReadFilebuf(const char16_t* path);
    ~CReadFilebuf() override;
};

// Opens a file for writing: created, or emptied when it exists; is_open() is
// false when it cannot be opened.
class CWriteFilebuf : public TorvidFilebuf {
  public:
    explicit CWriteFilebuf(const char16_t* path);
    ~CWriteFilebuf() override;
};
