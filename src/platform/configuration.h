// The configuration file: CPU cores, available memory and the options word, read once per process.
#pragma once

#include <atomic>
#include <string>

// Process-wide values, 0 or false until set. The loaded flag is set once the
// load has finished, file or no file. Atomic so that the tests before the
// loader's lock and the readers outside it are well defined; every access is
// a plain load or store, as there is no other synchronisation.
extern std::atomic<bool> g_configurationLoaded;
extern std::atomic<unsigned int> g_numberOfCPUCores;
extern std::atomic<unsigned int> g_physicalAvailableMB;
extern std::atomic<unsigned int> g_vantoOptions;

// Reads "configuration.txt" from the host executable's folder, else from the
// build's fixed location, once per process; later calls return at once.
//   Cores 6 // six     => 6 cores
//   MBMax <TAB> 2048   => 2048 MiB
//   VantoOptions 0x10  => not a whole number: traced with "= ?"
void LoadConfiguration();

// Steps of one load after the path is known: reads the lines, traces them
// and sets the values the file gives; nothing when the file cannot be read.
void ReadConfigurationFile(const std::u16string& path);

#ifdef XELT_TESTING
namespace testing {
// Replaces the fixed location tried when the executable's folder has no file.
void SetConfigurationFallbackPath(const std::u16string& path);
// Lets a test load the file again: the loaded flag and the three values back to 0.
void ResetConfiguration();
}  // namespace testing
#endif
