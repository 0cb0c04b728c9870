// The ring that carries console rows from any posting thread to the main
// thread. Writers take the ring's lock; the one reader, the main thread,
// takes none. It holds pointers only: capacity - 1 rows can wait at once.
#pragma once

#include "kernel/console/postrow.h"

#include <atomic>
#include <mutex>
#include <vector>

// Default and least capacity of the console's ring; default and least chunk
// of rows moved to the console per main-thread pass.
constexpr int POSTQUEUE_DEFAULT_SIZE = 10000;
constexpr int POSTQUEUE_DEFAULT_CHUNK = 128;

class Postqueue
{
  public:
    explicit Postqueue(int capacity = POSTQUEUE_DEFAULT_SIZE);
    // Frees the rows still waiting.
    ~Postqueue();
    Postqueue(const Postqueue &) = delete;
    Postqueue &operator=(const Postqueue &) = delete;

    // Puts up to `n` rows in the ring, in order, from any thread. True when
    // some did not fit; those (rows[*copied] onwards) stay the caller's.
    bool enqueue(Postrow *const *rows, int n, int *copied = nullptr);
    // Main thread only: moves up to `limit` waiting rows, oldest first, to
    // the end of `out` (which the caller then owns); the number moved.
    int dequeue(std::vector<Postrow *> &out, int limit);
    // Main thread only: every waiting row.
    std::vector<Postrow *> drain();
    // Main thread only: a new capacity empties the ring, freeing the rows
    // that were waiting.
    void resize(int capacity);

    int capacity() const;
    // Rows waiting now.
    int ready() const;

  private:
    std::mutex m_writers;
    std::vector<Postrow *> m_rows;
    std::atomic<int> m_capacity;
    std::atomic<int> m_start; // next row to read; moved by the reader
    std::atomic<int> m_end;   // next slot to write; moved by writers
};

// The ring of the process-wide console, made on first use.
Postqueue &postqueue_console();

// Main-thread side of the post path: moves at most one chunk of rows out of
// the console's ring and shows each as one line on standard error (unless
// the mirror already wrote it to the log), then asks for another pass when
// rows remain. The number of rows moved.
int postqueue_transfer();

// Chunk of rows moved per pass (never below POSTQUEUE_DEFAULT_CHUNK); -1 to
// read. Answers the value in force or -1 when refused.
long postqueue_setchunksize(long n);
// Capacity of the console's ring (never below POSTQUEUE_DEFAULT_SIZE); -1 to
// read. Answers the value in force or -1 when refused.
long postqueue_setqueuesize(long n);

// True once a row did not fit the console's ring and the notice has not run.
bool postqueue_overflowed();
// Takes the overflow episode: the first object whose row was dropped (null
// for plain posts), and clears the flag so that a later overflow is reported
// again. Main thread.
t_object *postqueue_takeoverflow();
// Main thread: the deferred notice of an overflow episode. Shows the error in
// the patcher of the first object whose row was dropped, when that object
// still exists; a plain post's episode shows nothing. Ends the episode.
void postqueue_notifyoverflow();
