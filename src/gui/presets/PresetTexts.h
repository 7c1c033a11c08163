/*
 * Gives the preset widget's texts as one constant table for each language, all of the same type,
 * so that code written against PresetTexts works with either. The tables hold plain pointers to
 * string literals, which live as long as the program and are never freed. The bytes are UTF-8, so
 * a juce::String has to be made with fromUTF8 or the Chinese texts come out wrong.
 */
#pragma once

namespace agui
{
/** Everything that the preset widget says, in one language. UTF-8. */
struct PresetTexts
{
    struct Dialog
    {
        const char *title, *message;
    };

    const char *loadChooser, *saveChooser;
    const char *load, *save, *saveAsDefault, *overridePreset;
    Dialog confirmSaveAsDefault, confirmOverride, confirmReplace, saveToChosenFileFailed, saveFailed, corrupted,
        notFound;
};

// Designated initialisers must follow the order of declaration, and a pointer left out becomes
// null without an error. The "%s" in confirmReplace stands for the file's name.
inline constexpr PresetTexts englishPresetTexts {
    .loadChooser = "Please select a file to load...",
    .saveChooser = "Please select a path to save the file...",
    .load = "Load",
    .save = "Save",
    .saveAsDefault = "Save as Default",
    .overridePreset = "Override",
    .confirmSaveAsDefault = { "Save as Default", "Are you sure you want to save current state \nas default?" },
    .confirmOverride = { "Override", "Are you sure you want to override the preset with \ncurrent state?" },
    .confirmReplace = { "Replace File", "\"%s\" already exists.\nDo you want to replace it?" },
    .saveToChosenFileFailed = { "Error", "Failed to save file." },
    .saveFailed = { "Error", "File save failed." },
    .corrupted = { "File Is Corrupted", "The selected file is corrupted." },
    .notFound = { "File Not Found", "The selected file cannot be found." },
};

// A new text needs an entry here too, with the same placeholders as in English.
inline constexpr PresetTexts chinesePresetTexts {
    .loadChooser = "请选择一个要读取的文件",
    .saveChooser = "请为待保存的文件选择一个文件名",
    .load = "读取",
    .save = "保存",
    .saveAsDefault = "存为默认",
    .overridePreset = "覆盖",
    .confirmSaveAsDefault = { "存为默认", "您确定要把当前状态存为默认？" },
    .confirmOverride = { "覆盖", "您确定要保存当前状态到所选择的预置内吗？" },
    .confirmReplace = { "替换文件", "“%s”已存在。\n您确定要替换它吗？" },
    .saveToChosenFileFailed = { "错误", "文件保存失败。" },
    .saveFailed = { "错误", "文件保存失败。" },
    .corrupted = { "文件已损坏", "选择的文件已损坏。" },
    .notFound = { "找不到文件", "所选文件已经丢失。" },
};
} // namespace agui
