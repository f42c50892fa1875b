// The uniform reporter: the one way a failure is shown to the user.
#pragma once

#include <exception>

// Shows the exception's text in a box captioned "Program vyvolal výjimku"; an empty text shows nothing.
void ZobrazVyjimku(const std::exception& e);
