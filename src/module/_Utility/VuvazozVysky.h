// Heights read from block attributes: the depth of a manhole ("vvs") and the
// slope between two bottom heights, or a height from a slope ("vvvv"). Both only
// print; the drawing is not changed.
#pragma once

void PrikazVvs();
void PrikazVvvv();
