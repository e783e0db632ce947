#pragma once

// True when the AI assistant is enabled; otherwise asks whether to open the
// options page and answers whether the user enabled it there.
bool ConfirmAiEnabled();
