#pragma once
// The state of a window that edits rows through a generated form.
#include <QString>

namespace kvarta {

enum class FormState { Browse, Insert, Update };

// The state's word as the hooks and the state label's translation (Hun) know it: "browse",
// "insert", "update".
QString stateWord(FormState pstate);

inline bool isEditing(FormState pstate) { return pstate != FormState::Browse; }

} // namespace kvarta
