#include "kestrel/evaluation.hpp"

namespace kestrel {

evaluation evaluate(const choice& c, const inputs& in, std::optional<double> eirp_w,
                    const evaluate_options& options) {
    evaluation e{assess(c, in), eirp_w, std::nullopt, std::nullopt, std::nullopt};
    if (eirp_w) {
        e.verdicts = judge_installation(e.result, *eirp_w);
        if (options.solve_h) {
            e.compliant = solve_compliant_heights(c, in, *eirp_w);
            e.heights = minimum_heights_of(*e.compliant);
        }
    }
    return e;
}

} // namespace kestrel
