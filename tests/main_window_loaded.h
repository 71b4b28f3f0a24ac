#pragma once

// The main window's load sequence runs on as its answers come in; a test (or a benchmark)
// that needs the loaded window waits here for the end of it.
#include "main/frm_search_music.h"

#include <QTest>

inline bool ShowLoaded(frmSearchMusic &window, int ms = 15000) {
    window.Show();
    return QTest::qWaitFor([&window] { return window.isLoaded(); }, ms);
}
