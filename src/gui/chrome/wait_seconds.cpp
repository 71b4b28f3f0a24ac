/*
 * Waits until now plus seconds reaches a whole clock second: 10.3 plus 1 waits 0.7.
 */
#include "chrome/wait_seconds.h"

#include <algorithm>
#include <cmath>

double WaitSecondsDuration(double clockNow, int seconds) {
    const double target = std::nearbyint(clockNow + seconds);
    return std::max(0.0, target - clockNow);
}
