// The one random generator of the program: the universal generator of Marsaglia, Zaman and
// Tsang (a lagged-Fibonacci sequence combined with a Weyl sequence) in single precision.
// It has its own lock, so the main thread and the work items may all draw from it.
#pragma once

// Seeds with ij in 0..31328 and kl in 0..30081; out-of-range seeds fall back to the
// algorithm's published default seed. Drawing before any seeding uses that default too.
void SeedRandom(int ij, int kl);

// A value in [0, 1).
float RandomUnit();

// An integer in [0, |n|); 0 when n is 0.
int RandomInt(int n);
