// Progress figures come from the workers: a damaged or hostile reply can
// carry NaN, an infinity or a value far beyond an int. They are clamped here
// before they become whole numbers for texts, events and the bar.

#ifndef LAUNCHER_PROGRESS_FIGURES_H_
#define LAUNCHER_PROGRESS_FIGURES_H_

// `value` truncated toward zero and clamped to [low, high]; NaN gives `low`.
int ClampedInt(double value, int low, int high);

// The whole percent of `fraction` (0..1), clamped to [0, 100]. The product
// is taken in float, as the figure comes ("0.95" gives 95).
int PercentOf(float fraction);

// Whole seconds (or minutes) of a time left, clamped to [0, INT_MAX].
int WholeSeconds(double seconds);
int WholeMinutes(double seconds);

#endif  // LAUNCHER_PROGRESS_FIGURES_H_
