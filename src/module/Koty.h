// The pipe label "ko": an annotative aligned dimension across one pipe, or
// between two parallel pipes, whose text is the size of the current material's
// nearest profile (or a typed text), on the standard layer "kóty" with the
// standard dimension style "TR_VODA1" (one pipe) or "TR_VODA2" (two pipes).
#pragma once

// The command "ko"; failures are raised to the command's edge.
void PrikazKoty();
