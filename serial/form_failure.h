#pragma once

#include <string>

// A refused step of a form's OK or Apply: the message for an error box titled
// "错误" and the name of the control that gets the focus.
struct FormFailure {
    std::string message;
    std::string focus;
    bool operator==(const FormFailure&) const = default;
};
