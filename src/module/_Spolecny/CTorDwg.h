// The uniform reporter: the one way a failure is shown to the user.
#pragma once

#include <exception>
#include <functional>

// Shows the exception's text in a box captioned "Program vyvolal výjimku"; an empty text shows nothing.
void ZobrazVyjimku(const std::exception& e);

// The edge of a command or an AutoLISP call: runs the work and shows a failure
// once (a light failure as a command-line line, a program failure through the
// reporter). False when the work failed.
bool ProvedSHlasenim(const std::function<void()>& prace);
