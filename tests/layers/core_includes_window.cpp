// A core file that reaches for a window's header: the build must refuse it.
#include "main/frm_search_music.h"
