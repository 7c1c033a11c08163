#include "framework/state/DumpedHelperManager.h"

#include "core/singletons/ScopedSingleton.h"
#include "framework/state/DumpedHelpers.h"

#include <complex>
#include <mutex>

namespace dsp1d
{
namespace
{
using Manager = DumpObj::DumpedHelperManager;

template <typename Encoding>
class HelperFor final : public DumpObj::DumpedHelper
{
    using Value = typename Encoding::Value;

    void encode (const void* value, miniwl::ByteArray& out) const override
    {
        Encoding::write (*static_cast<const Value*> (value), out);
    }

    bool decode (void* target, miniwl::ByteArrayReader& reader) const override
    {
        return Encoding::read (*static_cast<Value*> (target), reader);
    }
};

template <typename Encoding>
void addEncoding (Manager& manager, const juce::String& name)
{
    manager.add (typeid (typename Encoding::Value), name, std::make_unique<HelperFor<Encoding>>());
}

template <typename T>
void addPlain (Manager& manager, const juce::String& name)
{
    addEncoding<PODDumpedHelper<T>> (manager, name);
    addEncoding<PODArrayDumpedHelper<T>> (manager, "MArray<" + name + ">");
    addEncoding<PODMultiArrayDumpedHelper<T>> (manager, "MultiDimArray<" + name + ">");
}

template <typename T>
void addBuffers (Manager& manager, const juce::String& name, const juce::String& nameInArrays)
{
    addEncoding<ABufferDumpedHelper<T>> (manager, "ABuffer<" + name + ">");
    addEncoding<ABufferArrayDumpedHelper<T>> (manager, "MArray<ABuffer<" + nameInArrays + ">>");
}
} // namespace

// These names are part of the file format, whatever the types are called here.
Manager::DumpedHelperManager()
{
    addPlain<bool> (*this, "bool");
    addPlain<char> (*this, "char");
    addPlain<unsigned char> (*this, "unsigned char"); // Superseded by "uint8".
    addPlain<std::int8_t> (*this, "int8");
    addPlain<std::int16_t> (*this, "int16");
    addPlain<std::int32_t> (*this, "int32");
    addPlain<std::int64_t> (*this, "int64");
    addPlain<std::uint8_t> (*this, "uint8");
    addPlain<std::uint16_t> (*this, "uint16");
    addPlain<std::uint32_t> (*this, "uint32");
    addPlain<std::uint64_t> (*this, "uint64");
    addPlain<float> (*this, "float");
    addPlain<double> (*this, "double");
    addPlain<std::complex<float>> (*this, "std::complex<float>");
    addPlain<std::complex<double>> (*this, "std::complex<double>");
    addPlain<MyComplex<float>> (*this, "MyComplex<float>");
    addPlain<MyComplex<double>> (*this, "MyComplex<double>");

    // On some systems these are not the same types as the standard's 64-bit integers.
    addPlain<juce::int64> (*this, "int64");
    addPlain<juce::uint64> (*this, "uint64");

    addEncoding<StringDumpedHelper> (*this, "MString");
    addEncoding<StringArrayDumpedHelper> (*this, "MStringArray");
    addEncoding<ByteArrayDumpedHelper> (*this, "ByteArray");

    addBuffers<float> (*this, "float", "float");
    addBuffers<double> (*this, "double", "double");
    addBuffers<std::complex<float>> (*this, "std::complex<float>", "cplx_t<float>");
    addBuffers<std::complex<double>> (*this, "std::complex<double>", "cplx_t<double>");
    addBuffers<MyComplex<float>> (*this, "MyComplex<float>", "MyComplex<float>");
    addBuffers<MyComplex<double>> (*this, "MyComplex<double>", "MyComplex<double>");

    addEncoding<DumpObjDumpedHelper> (*this, "DumpObj");
    addEncoding<DumpObjArrayDumpedHelper> (*this, "MArray<DumpObj>");
    addEncoding<APropertySetDumpedHelper> (*this, "APropertySet");
    addEncoding<APropertySetArrayDumpedHelper> (*this, "MArray<APropertySet>");
}

Manager& Manager::get()
{
    return miniwl::ScopedSingleton<Manager>::get();
}

void Manager::add (const std::type_info& type, const juce::String& typeName, std::unique_ptr<DumpedHelper> helper)
{
    const std::scoped_lock lock (mutex);
    codecs[type] = { typeName, std::move (helper) };
}

Manager::Codec Manager::find (const std::type_info& type) const
{
    const std::shared_lock lock (mutex);
    const auto found = codecs.find (type);

    if (found == codecs.end())
        throw miniwl::MErrorCode::notFound;

    return found->second;
}
} // namespace dsp1d
