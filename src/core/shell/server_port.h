#pragma once

#include "endpoints.h"
#include "shell/server_endpoints.h"

#include <QString>

// The user's own tonaply-server: the user's session starts it on a port of that user's and it
// writes the port to a file in the user's runtime folder. An installed copy of the program
// talks to it there, not on the port the program was built with (which the demo server of
// the build tree and the run command keep).
namespace ServerPort {

// The port the file names, or 0 when there is no such file or it names none: a file of a few
// bytes holding decimal digits only (one line break after them at most), 1 to 65535.
quint16 Read(const QString &file);

// Where the user's own server writes its port; empty without a runtime folder of the user's.
QString FileOfTheUsersServer();

// The endpoints with every one on the built-in server's address (127.0.0.1:builtInPort) moved
// to port; other hosts and other ports stay, and so does everything when port is 0.
ServerEndpoints MoveTo(ServerEndpoints endpoints, quint16 port,
                       quint16 builtInPort = TONAPLY_SERVER_PORT);

// One address (a URL, or a bare "host:port") on the built-in server's address moved to port;
// any other address, and every address when port is 0, as it is.
QString MovedAddress(const QString &address, quint16 port,
                     quint16 builtInPort = TONAPLY_SERVER_PORT);

// For an installed copy: the endpoints on the user's own server, when it told its port.
ServerEndpoints OnTheUsersServer(ServerEndpoints endpoints);

} // namespace ServerPort
