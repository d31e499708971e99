// The folder walk's state and the callbacks of the recursive delete.
#pragma once

#include <exception>
#include <string>

#include "xelt/files.h"

// The state of one walk, shared by all its levels.
struct STraverseContext {
    void* user;                          // handed to every callback
    int* counter;                        // callbacks that returned non-zero, whole walk
    TraverseCallback fileCallback;       // may be null
    TraverseCallback directoryCallback;  // may be null
    std::exception_ptr callbackFailure;  // what a callback threw, which ended the walk
};

// Walks one folder level: lists it whole, then handles each entry in the
// system's order (see xelt_Directory_Traverse). 0 when the folder cannot be
// listed or a callback ended this level, else 1.
int TraverseDirectory(STraverseContext* context, const std::u16string& folder, int includeHidden,
                      int recursive);
// xelt_File_Delete(path); the user pointer is not used.
int DeleteFileCallback(const xelt_wchar* path, void* user);
// Removes a file, a link or an empty folder; 1 when something was removed.
int RemoveDirectoryCallback(const xelt_wchar* path, void* user);
