#pragma once
// The fixed instructions given to the AI reviewer, in English and Chinese.
#include <string>

namespace kv {

// The period prompt as written, with its "{WORD_LIMIT}" placeholder.
std::string period_prompt_template(bool chinese);

// The period prompt with every "{WORD_LIMIT}" replaced by the limit.
std::string period_system_prompt(bool chinese, int word_limit);

std::string project_system_prompt(bool chinese);

}  // namespace kv
