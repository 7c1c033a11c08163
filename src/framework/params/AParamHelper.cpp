/*
 * Passes the host's calls on to the parameter and narrows its doubles to the host's floats.
 */
#include "framework/params/AParamHelper.h"

namespace dsp1d
{
AParamHelper::~AParamHelper()
{
    // The parameter may outlive the adapter, and `notifyHost` would otherwise call through a
    // dangling pointer.
    param->hostParameter = nullptr;
}

void AParamHelper::setValue (float normalised)
{
    // Unlike the plain setters, this route does not notify the host, so its value is not sent back
    // to it.
    param->setFromHost (normalised);
}

float AParamHelper::getValue() const
{
    return static_cast<float> (param->getNormalised());
}

float AParamHelper::getDefaultValue() const
{
    return static_cast<float> (param->getDefaultNormalised());
}

juce::String AParamHelper::getName (int maximumLength) const
{
    return param->getName().substring (0, maximumLength);
}

juce::String AParamHelper::getLabel() const
{
    // A choice parameter's labels are its choices; otherwise the first label serves as the unit.
    return isDiscrete() ? juce::String() : param->getInfo()->getLabels()[0];
}

int AParamHelper::getNumSteps() const
{
    return param->getNumSteps();
}

bool AParamHelper::isDiscrete() const
{
    return param->getInfo()->isChoice();
}

bool AParamHelper::isBoolean() const
{
    return param->getInfo()->getKind() == ParamInfo::Kind::onOff;
}

juce::String AParamHelper::getText (float normalised, int maximumLength) const
{
    // Works on a copy, so the host can ask about any value without changing the parameter.
    auto snapshot = param->getSnapshot();
    snapshot.setNormalised (normalised);
    return snapshot.getTextWithUnit().substring (0, maximumLength);
}

float AParamHelper::getValueForText (const juce::String& text) const
{
    auto snapshot = param->getSnapshot();
    snapshot.setFromText (text);
    return static_cast<float> (snapshot.getNormalised());
}
} // namespace dsp1d
