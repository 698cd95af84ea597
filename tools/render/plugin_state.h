// What the command line asks of the plug-in's state — a program, a chunk, parameter values —
// resolved against the loaded plug-in's own names and texts and sent through its entry point.
#pragma once

#include "tools/host/hosted_plugin.h"
#include "tools/render/options.h"

#include <cstdio>
#include <string>

namespace tavren::render {

// The program a --program argument names: a number, or a name matched exactly, else ignoring
// case. Throws RenderError for anything else.
int findProgram(host::HostedPlugin& plugin, const std::string& text);

struct ResolvedSetting {
    int index;
    float normalised;
    bool clamped = false;    // the typed value lay outside the parameter's range
    bool noteLength = false; // a DiveSpd note length, which only SYNC plays
};

// The parameter and normalised value of one --set. Typed numbers go through the same
// conversion as a value typed into the editor; choices are matched against the texts the
// plug-in shows for each of their steps. Throws RenderError.
ResolvedSetting resolveSetting(host::HostedPlugin& plugin, const ParameterSetting& setting);

// The chunk text of a --chunk argument: the text itself, or the contents of the file after an
// "@", without the line end an editor leaves. Throws RenderError.
std::string chunkArgument(const std::string& argument);

// Applies --program, then --chunk, then each --set in order, with one line on notes for each
// value clamped to its range and for a note length that switched DiveSyn to SYNC. Throws
// RenderError.
void applyState(host::HostedPlugin& plugin, const RenderOptions& options, std::FILE* notes);

void printPrograms(host::HostedPlugin& plugin, std::FILE* out);
void printParameters(host::HostedPlugin& plugin, std::FILE* out);

} // namespace tavren::render
