#pragma once

/** Marks, per thread, what an audio thread is running now: the engine's own
    real-time code, which takes no lock, allocates nothing and waits for
    nothing, or code it hosts from there (the effect graph, plug-ins) whose
    insides are not ours to promise. A scope costs one thread-local store; a
    test that counts locks and allocations on the live engine reads it. */
namespace RealtimeSpan
{
    enum class Kind : unsigned char { none, engine, hosted };

    inline thread_local Kind current = Kind::none;

    /** Sets the kind for a scope, and the one before back at its end. */
    class Scope
    {
    public:
        explicit Scope (Kind kind) noexcept : previous (current) { current = kind; }
        ~Scope() { current = previous; }

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        Kind previous;
    };
}
