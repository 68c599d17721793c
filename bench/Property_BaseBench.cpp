// Property_Base::set against juce::Value::setValue, the framework's own observable value, on the same
// stream of values: one listener each, half the writes unchanged.
#include <sync/Property_Base.h>

#include <benchmark/benchmark.h>

#include <juce_data_structures/juce_data_structures.h>

namespace
{
void propertySet (benchmark::State& state)
{
    LocalProperty<float> prop (0.0f);
    float sink = 0.0f;
    prop.changed.connect ([&] (float v) { sink += v; });

    int n = 0;
    for (auto _ : state)
    {
        // Integer division writes each number twice: n = 0, 1, 2, 3 gives 0, 0, 1, 1. The very
        // first write already equals the initial 0.
        prop.set ((float) (n++ / 2));
        // Makes the listener's sum observable, so the compiler can't discard the additions as
        // unused work.
        benchmark::DoNotOptimize (sink);
    }
}

struct Sink final : juce::Value::Listener
{
    float total = 0.0f;
    void valueChanged (juce::Value& v) override { total += (float) v.getValue(); }
};

void juceValueSet (benchmark::State& state)
{
    juce::Value value (0.0f);
    Sink sink;
    value.addListener (&sink);

    int n = 0;
    for (auto _ : state)
    {
        value.setValue ((float) (n++ / 2));
        benchmark::DoNotOptimize (sink.total);
    }
}

void recursiveBoolSet (benchmark::State& state)
{
    // Only this thread touches the property, so the time includes no waiting for a contended
    // mutex.
    Property_Base<std::recursive_mutex, bool> prop (false);
    int sink = 0;
    prop.changed.connect ([&] (bool v) { sink += v ? 1 : 0; });

    int n = 0;
    for (auto _ : state)
    {
        // The low bit of n / 2 flips on every second write: false, false, true, true, false.
        prop.set (((n++ / 2) & 1) != 0);
        benchmark::DoNotOptimize (sink);
    }
}
} // namespace

BENCHMARK (propertySet);
BENCHMARK (juceValueSet);
BENCHMARK (recursiveBoolSet);
