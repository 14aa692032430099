// The random generator of the program: the universal generator of Marsaglia, Zaman and
// Tsang (a lagged-Fibonacci sequence combined with a Weyl sequence) in single precision.
// The main generator has its own lock, so any thread may draw from it. Work that runs
// beside other threads' draws (the evaluator's items of outputs 1, 2, ...) draws from a
// stream of its own instead, so that which thread comes first never changes the numbers.
#pragma once

// Seeds with ij in 0..31328 and kl in 0..30081; out-of-range seeds fall back to the
// algorithm's published default seed. Drawing before any seeding uses that default too.
// The streams are seeded with it, each from the seed and its own number.
void seedRandom(int ij, int kl);

// Streams 1 .. kRandomStreams - 1; stream 0 is the main generator itself.
constexpr int kRandomStreams = 64;

// While it lives, the calling thread draws from the given stream (0 or a number out of
// range: the main generator). One stream must not be drawn from by two threads at once.
class RandomStreamScope {
 public:
  explicit RandomStreamScope(int stream);
  ~RandomStreamScope();
  RandomStreamScope(const RandomStreamScope&) = delete;
  RandomStreamScope& operator=(const RandomStreamScope&) = delete;

 private:
  void* previous_;
};

// A value in [0, 1).
float RandomUnit();

// An integer in [0, |n|); 0 when n is 0.
int RandomInt(int n);
