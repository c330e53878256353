#pragma once

#include "serial/form_failure.h"
#include "serial/variable_scheme.h"

#include <optional>
#include <string>
#include <variant>

// What the variable dialog shows for a record, by control name.
struct VarFormView {
    std::string edVarSeq;
    std::string edVarName;
    int cbVarType = 0;
    std::string edVarOffset;
    std::string edVarMask;
    std::string lMask;
    bool edVarMaskEnabled = false;
    int cbVarRadix = 0;
    bool cbVarRadixEnabled = true;
    bool cbVarChecked = true;
    bool operator==(const VarFormView&) const = default;
};

VarFormView varFormShow(const EditedVariable& record);

// The dialog's changes when a type is chosen; radix is set only when the
// type fixes it.
struct VarTypeChoice {
    std::string edVarMask;
    std::string lMask;
    bool edVarMaskEnabled = false;
    std::optional<int> cbVarRadix;
    bool cbVarRadixEnabled = true;
    bool operator==(const VarTypeChoice&) const = default;
};

VarTypeChoice varTypeSelected(int type);

// The dialog's controls when OK is pressed.
struct VarFormInput {
    std::string edVarSeq;
    std::string edVarName;
    int cbVarType = 0;
    std::string edVarOffset;
    std::string edVarMask;
    int cbVarRadix = 0;
    bool cbVarChecked = true;
};

// The record, or the first refused step (the dialog stays open).
std::variant<EditedVariable, FormFailure> readVarForm(const VarFormInput& input);
// The same for a dialog that showed `shown`: an offset or mask/length whose
// text is still the one shown (and, for the mask, under the same type) keeps
// the shown value whole, so imported offsets and lengths are never cut.
std::variant<EditedVariable, FormFailure> readVarForm(const VarFormInput& input,
                                                      const EditedVariable& shown);
