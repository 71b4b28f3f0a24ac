// A core file that reaches for an adapter's header: the build must refuse it.
#include "net/qt_http_transfer.h"
