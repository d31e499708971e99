// The process-wide settings object: the framework's folders and files, and their defaults.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

// Work buffers of the folder settings, in 16-bit units.
constexpr std::size_t kSettingsPathCapacity = 260;
constexpr std::size_t kSettingsWidePathCapacity = 520;

// The folders and the one file the host sets for the framework's modules,
// with the defaults that stand in for unset folders. One instance per
// process, made on first use and deleted at unload.
class CXeltGlobals {
  public:
    // The instance, made and initialised on the first call; every thread of a
    // concurrent first use gets the same one.
    static CXeltGlobals* GetInstance();

    // Fills the fonts and support folders; runs once.
    void Init();

    // The OCR data folder: the set one, else the host executable's folder.
    // Traces what it finds. => /opt/app (for /opt/app/conv)
    std::u16string GetTesseractDataDirectory();
    // Stores dir, or its parent when its file name is "tessdata". Traces both.
    //   /ocr/tessdata => /ocr ; /ocr/Tessdata => /ocr/Tessdata ; tessdata => ""
    void SetTesseractDataDirectory(const std::u16string& dir);
    // The set folder, else <local data>\TorvidDocuments\<executable stem>,
    // made when missing; empty when the default cannot be formed.
    std::u16string GetAppDataDirectory();
    // The set folder, else the support folder joined with "Resources", made full.
    std::u16string GetColorProfileDirectory();
    // The set folder, else the default colour-profile folder joined with "CMap".
    std::u16string GetCMapDirectory();

    // The getters above hand out copies: their defaults are computed on every
    // call, and another thread may be computing the same one.

    std::u16string m_supportDirectory;
    std::u16string m_cmapDirectory;
    std::u16string m_colorProfileDirectory;
    std::u16string m_tesseractDataDirectory;
    std::u16string m_fontDirectory;
    std::u16string m_fontsDataBaseFile;
    std::u16string m_appDataDirectory;
    std::u16string m_irisBinaryDirectory;
    std::u16string m_defaultCMapDirectory;
    std::u16string m_defaultColorProfileDirectory;
    std::u16string m_inheritedTesseractDataDirectory;
    std::u16string m_defaultAppDataDirectory;
    bool m_scannedPageDetection = false;
    bool m_initDone = false;

  private:
    // Support folder + "Resources", made full, then + tail when given; empty
    // when a step fails or the support folder is too long.
    std::u16string ResourcesDefault(const char16_t* tail) const;
    // Stores a computed default in its member, one writer at a time.
    void Remember(std::u16string& member, const std::u16string& value);

    std::mutex m_defaultsLock;  // guards the four computed defaults only
};

// Copies a setting under the getters' fit rule: 0 with nothing written when
// the buffer is null or the text and its terminator do not fit; emptyResult
// for an empty text, else 1.
int CopySetting(const std::u16string& text, char16_t* buffer, std::size_t capacity,
                int emptyResult);

// The text without its last unit when that is a backslash.
//   C:\data\ => C:\data ; C:\data\\ => C:\data\ ; C:/data/ => C:/data/
std::u16string RemoveTrailingBackslash(std::u16string text);

#ifdef XELT_TESTING
// Deletes the instance, so that the next use makes a new one (tests only).
void ResetXeltGlobalsForTesting();
#endif
