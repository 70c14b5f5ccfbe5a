#pragma once
// The start-up sequence, the creation of the globals and the script hosts.
#include <memory>
#include <string>

namespace pv {

class ScriptHost;

// The whole run: start-up, the message loop, end. Returns the process exit code (1 after a failed
// start). Errors of the loading steps propagate to the caller.
int Main();

// Start-up up to the maximised main window (no message loop). False after "OpenDB-Error".
bool StartUp();

// Creates the global objects (stage one, errors propagate), opens the databases and runs the start-up
// script's Init (stage two: any failure shows "OpenDB-Error" once and gives false).
bool InitGlobals();
void InitDummyID();

// A script host on the decrypted start-up script, with the program's objects. With RunInit the
// script's Init runs and the settings and texts are loaded; initOk tells whether Init succeeded.
std::shared_ptr<ScriptHost> InitScriptHost(bool RunInit, bool* initOk = nullptr);

// The second script host of the run (the one that gets the "Language" call); kept until the end.
std::shared_ptr<ScriptHost>& SecondScriptHost();

} // namespace pv
