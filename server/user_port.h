#pragma once

#include <string>

// Where one user's server listens. Every user of the machine has a server of their own on a
// port of their own: the port is kept between starts (so the addresses in a playlist stay
// good) and told to the user's program in the user's runtime folder, which no one else can
// read or write.
namespace UserPort {

// Where the port is kept between starts: $XDG_STATE_HOME/tonaply/server-port, else under
// ~/.local/state.
std::string KeptFile(const std::string &home, const std::string &stateHome);
// Where a running server tells its port: $XDG_RUNTIME_DIR/tonaply/server-port; "" when the
// session has no runtime folder.
std::string RuntimeFile(const std::string &runtimeDir);

// The port a file names (decimal digits, a line end allowed); 0 when none or not a port.
int Read(const std::string &file);
// Writes the port whole (a new file renamed over the old one) in a folder of the user's own
// that no one else may enter, made so when missing. False, with why, when the folder is
// another's or open to others, or the file cannot be written.
bool Write(const std::string &file, int port, std::string *error);
// Removes the file when it still names port (a later server may have taken its place).
void Remove(const std::string &file, int port);

} // namespace UserPort
