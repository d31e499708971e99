// Test helpers for temporary folders: dead process ids, other users, folder trees and trace lines.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace xelt_test {

// The user that tests drop to when a step must come from someone else.
constexpr uid_t kOtherUser = 65534;

// The id of a child that has ended and been reaped.
pid_t DeadPid();
// An id above the system's largest, so that no process can ever have it.
unsigned long NeverUsedPid();
// Runs body in a child under kOtherUser (root only); its status as RunInChild gives it.
int RunAsOtherUser(const std::function<int()>& body);
bool IsRoot();

void MakeFolder(const std::string& path, mode_t mode = 0755);
bool Exists(const std::string& path);  // links not followed
bool IsLink(const std::string& path);
mode_t ModeOf(const std::string& path);  // permission bits, links not followed
uid_t OwnerOf(const std::string& path);
// Entries of a folder, sorted.
std::vector<std::string> Entries(const std::string& folder);

// Occurrences of needle in text.
int CountOf(const std::string& text, const std::string& needle);

// UTF-16 and UTF-8 for ASCII-only test paths.
std::u16string U16(const std::string& text);
std::string U8(const std::u16string& text);
// A library path as the system names it: each backslash a slash.
std::string Native(const std::u16string& path);

}  // namespace xelt_test
