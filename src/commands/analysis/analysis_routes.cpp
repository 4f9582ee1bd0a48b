#include "src/commands/analysis/analysis_routes.hpp"

#include "src/commands/analysis/analysis.hpp"

namespace kv {

void bind_analysis_commands(Router& router) {
  router.bind_text("get_analysis", [](CommandArgs& a) {
    db::Db& state = a.db();
    // The reader admits only the four period texts.
    AnalysisPeriod period = *period_from_text(a.period("period"));
    return analysis_view_text(get_analysis(state, period));
  });
}

}  // namespace kv
