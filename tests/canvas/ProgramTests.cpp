/*
 * Tests what the canvas needs from GL: the include step for shader sources, the colour conversion,
 * the programs, and the care taken with state that belongs to others. The first tests are plain
 * function calls. The last two do their work inside a painter given to a display's render, because
 * GL calls need the context that is current there.
 */
#include "TestDisplay.h"
#include "canvas/gl/CanvasGLResources.h"
#include "canvas/gl/ScopedGLState.h"
#include "canvas/gl/ShaderSources.h"
#include "core/Exception.h"
#include "embedded/canvasShaders.h"
#include "gui/text/Fonts.h"

namespace
{
using namespace juce::gl;
using namespace scprivate;
using testing::StrEq, testing::ThrowsMessage;

juce::String preprocess (const juce::String& source)
{
    // Stands in for the embedded files. An empty view means that there is no such file, which
    // leads to the "not found" error tested below.
    const auto resolve = [] (std::string_view path) -> agui::ResourceView
    {
        if (path == "/outer")
            return std::string_view ("before\r\n#lqv_include \"/inner\"\r\nafter");
        return path == "/inner" ? std::string_view ("inner") : std::string_view();
    };
    return preprocessShader (source, resolve, true);
}

TEST (ShaderPreprocessor, ExpandsNestedIncludesButOnlyAtTheStartOfALine)
{
    // The outer file has CRLF line ends and names the inner one with a slash, yet the result has
    // plain line feeds and both are found. The last line starts with a space, so it stays as text.
    EXPECT_EQ (preprocess ("#lqv_include \"outer\"\n #lqv_include \"inner\""),
               "#version 130\nbefore\ninner\nafter\n #lqv_include \"inner\"");
}

TEST (ShaderPreprocessor, SaysWhatIsWrongWithAnInclude)
{
    EXPECT_THAT ([] { preprocess ("#lqv_include \"outer"); },
                 ThrowsMessage<miniwl::Exception> (StrEq ("invalid include line: #lqv_include \"outer")));
    EXPECT_THAT ([] { preprocess ("#lqv_include \"lost\""); },
                 ThrowsMessage<miniwl::Exception> (StrEq ("include file \"/lost\" not found")));
}

TEST (CanvasColours, HsvAgreesWithJuce)
{
    // The fixed seed gives the same colours on every run.
    juce::Random random (1);
    for (int i = 0; i < 200; ++i)
    {
        // A grey has no saturation and so no hue of its own, a case that random colours would
        // hardly ever hit.
        const auto colour = i == 0 ? juce::Colours::grey : juce::Colour (juce::uint32 (random.nextInt()));
        const Hsva expected { colour.getHue(), colour.getSaturation(), colour.getBrightness(), colour.getFloatAlpha() };
        EXPECT_THAT (rgbaToHsva (toRgba (colour)), testing::Pointwise (testing::FloatNear (1.0e-5f), expected));
    }
}

TEST (CanvasPrograms, EveryShaderCompilesAndEveryProgramLinks)
{
    test::TestDisplay().render (
        [] (SimpleCanvas& canvas)
        {
            for (const auto& file : embedded::canvasShaders())
            {
                if (file.path.starts_with ("/gl3/"))
                {
                    // Cuts off "/gl3/", five characters, as loadCanvasShader is given the bare
                    // name.
                    const auto name = juce::String (std::string (file.path.substr (5)));
                    juce::ext::GLShader shader (name.endsWith (".vs") ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
                    EXPECT_TRUE (shader.compile (loadCanvasShader (name))) << name;
                }
            }
            // Shows that compile does report failure, without which the checks above would prove
            // little.
            EXPECT_FALSE (juce::ext::GLShader (GL_VERTEX_SHADER).compile ("not a shader"));

            // A location of -1 is GL's answer for a uniform that the linked program does not use,
            // so the check below also fails if a program ignores its transform.
            const auto& r = *canvas.getResources();
            for (const auto* program : std::initializer_list<const ProgramBase*> {
                     &r.preStrokeProgram, &r.strokeProgram, &r.fillEdgeAAProgram, &r.fillProgram, &r.fillRoundProgram,
                     &r.strokeFillRoundProgram, &r.gridProgram, &r.sdfTextProgram, &r.simpleTextProgram,
                     &r.imageProgram, &r.linSpectrumProgram, &r.logSpectrumProgram, &r.strokeFillProgram,
                     &r.aaOnceProgram, &r.bgProgram })
                EXPECT_TRUE (program->isLinked() && program->transform.location >= 0) << program->id;
        });
}

TEST (CanvasPrograms, BuildingAndDrawingLeaveTheContextAsTheyFoundIt)
{
    const auto contextState = []
    {
        std::vector<GLint> state;
        // The 2D texture binding is that of the active unit, so it is read together with
        // GL_ACTIVE_TEXTURE.
        for (const GLenum name : std::initializer_list<GLenum> {
                 GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_BINDING, GL_CURRENT_PROGRAM,
                 GL_TEXTURE_BINDING_2D, GL_ACTIVE_TEXTURE, GL_UNPACK_ALIGNMENT, GL_DEPTH_FUNC, GL_DEPTH_TEST,
                 GL_SCISSOR_TEST })
            state.push_back (getGLInteger (name));
        return state;
    };

    test::TestDisplay().render (
        [&] (SimpleCanvas& canvas)
        {
            // With a buffer, a texture and unit 1 in use, code that just resets bindings to zero
            // would be noticed. The objects are declared before the scoped bindings and so outlive
            // them.
            const VertexBuffer foreignBuffer;
            GLTexture foreignTexture;
            foreignTexture.create (4, 4, 0, GL_RGBA, 0, true, true, nullptr);
            const ScopedArrayBufferBinding bufferBinding (foreignBuffer.id);
            const ScopedActiveTextureBinding textureBinding (GL_TEXTURE1, foreignTexture.id);
            // Must be read after the foreign bindings are made and before the canvas does
            // anything.
            const auto before = contextState();

            CanvasGLResources::create (canvas);
            const auto font = agui::Fonts::getAxisFont();
            const int atlas = canvas.createGlyphAtlas (font.data(), font.size(), true, 16, 0, 1);
            canvas.drawText (atlas, { "12", {} });
            canvas.strokePolyline ({ { { 10, 10 }, { 90, 90 } } });
            canvas.fillPolygon ({ { 10, 10, 90 }, { 90, 10, 90 } });
            canvas.fillEqBackground ({ 50, 50 }, {}, {}, {}, 0.1f);
            EXPECT_EQ (contextState(), before);

            // The id has to be fetched now, since the next line replaces the resources that own
            // the atlas. Its texture must be deleted with them.
            const auto atlasTexture = canvas.getResources()->glyphAtlases.at (atlas)->getTexture().id;
            CanvasGLResources::create (canvas);
            EXPECT_FALSE (glIsTexture (atlasTexture));
        });
}
} // namespace
