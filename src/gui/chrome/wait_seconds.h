#pragma once

// How long a designed pause of whole seconds lasts when started at the given seconds-since-midnight
// clock value: until the clock reaches now + seconds rounded to a whole second (halves to even).
double WaitSecondsDuration(double clockNow, int seconds);
