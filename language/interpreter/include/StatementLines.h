// The handlers of the statement loop for the lines that declare (var, #DECLARE); each runs the
// frame's current line, its keyword already read, and moves the frame to the next line.
#pragma once

#include <vector>

#include "calculs.h"

struct cctLink;

// What a run of the loop keeps for the #DECLARE line: the parameter array the run was entered
// with, and the copy that a #DECLARE line made of it (empty until then).
struct DeclarationState {
    champvar** entryParams = nullptr;
    std::vector<champvar*> params;
};

void RunVarLine(cctLink& frame);
void RunDeclareLine(cctLink& frame, DeclarationState& state);
