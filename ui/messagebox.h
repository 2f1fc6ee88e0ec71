#pragma once

#include "notice.h"

// Notices as the platform's modal message boxes, over the window that is
// active when they come up.
class messagebox final : public notices {
public:
    notice::answer show(const notice &n) override;
};
