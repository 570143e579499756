// Student's t distribution, for the confidence intervals of mean pass rates and the Welch test
// between two runs. Degrees of freedom may be fractional (Welch-Satterthwaite).
#pragma once

namespace korvex {

// P(T <= t) for T with `degrees` (> 0) degrees of freedom.
double StudentTCdf(double t, double degrees);

// The t with P(T <= t) = probability, for a probability in (0, 1).
double StudentTQuantile(double probability, double degrees);

}  // namespace korvex
