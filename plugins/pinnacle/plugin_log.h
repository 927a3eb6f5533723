// The plug-in's diagnostics: formatted with the C library into 4000 bytes and
// written to the debugger output. No lock is taken. A text that begins with
// the bell character reports an error.
#ifndef PINNACLE_PLUGIN_LOG_H
#define PINNACLE_PLUGIN_LOG_H

namespace pinnacle_ns {

void PluginLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pinnacle_ns

#endif  // PINNACLE_PLUGIN_LOG_H
