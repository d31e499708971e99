// The class interface of the temporary folders: the per-process folder and new files in it.
#pragma once

#include <cstddef>
#include <random>
#include <stdexcept>
#include <string>

#include "xelt/api.h"
#include "xelt/temp.h"
#include "xelt/xchar.h"

namespace torvid::pal {

// Thrown by the manager's constructor when it cannot make its folder;
// what() => "Unable to get temp directory."
class XELT_API TempDirectoryException : public std::runtime_error {
  public:
    TempDirectoryException();
    ~TempDirectoryException() override;
};

// This process's temporary folder, <T>\<prefix>\pid_<id>[\<subfolder>], and new
// empty files under random names in it. The folder and its files stay on disk
// when the manager is destroyed; the first manager of a process also deletes
// the folders that ended processes of the same user left behind.
class XELT_API TorvidTempFileManager {
  public:
    // Makes the folder: null or u"" => /tmp\TorvidDocuments\pid_42 ;
    // u"work" => /tmp\TorvidDocuments\pid_42\work ; u"/srv/w" => /srv/w.
    // Throws TempDirectoryException when a folder cannot be made.
    explicit TorvidTempFileManager(const xelt_wchar* subfolder = nullptr);
    // The copy names the same folder; nothing is made.
    TorvidTempFileManager(const TorvidTempFileManager& other);
    TorvidTempFileManager& operator=(const TorvidTempFileManager& other);
    virtual ~TorvidTempFileManager();

    // Deletes the folder with everything in it: 1, else 0.
    virtual int DeleteContentTempDirectory();
    // Copies the folder: 1 when buffer is not null and capacity > its length, else 0.
    virtual int GetTempDirectory(std::size_t capacity, xelt_wchar* buffer);
    virtual std::u16string GetTempDirectory();
    // As the string form, copied into the buffer: 1 when the path fits with its
    // terminator, else 0 (the file stays when it was made).
    virtual int GetTempFile(std::size_t capacity, xelt_wchar* buffer, const xelt_wchar* prefix,
                            const xelt_wchar* extension, const xelt_wchar* subfolder);
    // Makes a new empty file and returns its path; empty when none was made.
    //   (null, null, null) => <folder>\3499211612.tmp
    //   (u"x\\abc", u"txt", null) => <folder>\abc581869302.txt
    //   (null, u"", u"sub") => <folder>\sub\1890767315 (sub must exist)
    //   (u"", ...) => empty
    virtual std::u16string GetTempFile(const xelt_wchar* prefix, const xelt_wchar* extension,
                                       const xelt_wchar* subfolder);

    // Ends the clean-up of the process (it cleans once more); the next manager starts another.
    static void CleanUp();
    // The process-wide prefix array (260 units); its text follows SetTempFolderPrefix.
    static const xelt_wchar* GetTempFolderPrefix();
    // Copies the prefix; null => u"TorvidDocuments"; 260 units or more => unchanged.
    static void SetTempFolderPrefix(const xelt_wchar* prefix);
    // True without a hook, else the hook's answer for the path.
    static bool NotifyTempFileIsAboutToBeCreated(const xelt_wchar* path);
    // Sets the hook; null removes it.
    static void SetTempFileIsAboutToBeCreated(xelt_TempFileHook hook);

  private:
    std::u16string* m_tempDirectory;
};

}  // namespace torvid::pal

// A new engine seeded with the current time in seconds (low 32 bits): two
// calls within one second give engines with equal sequences.
XELT_API std::mt19937 xelt_GetDefaultRandomEngine();
