-- What every headless Ardour script of the host tests and the benchmark does alike: reporting,
-- checks, the dummy engine, tracks, inserts, saves, and the names the plug-in goes by in Ardour.
-- A script loads it with
--
--   local ardour = dofile(os.getenv("TAVREN_ARDOUR_HELPERS"))
--
-- (ardour7-lua tells a script nothing of where it lies); tests/support/ardour.sh sets the
-- variable.

local ardour = {}

-- The plug-in's unique ID 'TvGr' as the integer Ardour keys its VST factory presets with.
ardour.UNIQUE_ID = 1417037682
ardour.PLUGIN_NAME = "TavrenGrind"

ardour.FACTORY_PROGRAMS = {
  "Tavren Heavy Rock Dive", "Astral Alien Sub Dive", "1:47 Laser Bit Drop",
  "Auto-Transient Dive", "Sub-Octave Crusher", "2-Bit Neuro Fold", "Octave Up Alien",
  "Dark 8-Bit Reese", "Vintage 12-Bit Sampler", "Classic 12-Bit Crunch", "Alien Vowel Formant",
  "Diode Fuzz Divider", "Rectifier Octave Rip", "Slow Tape-Stop Crush", "Sub-Safe Club Crush",
  "Retro 4-Bit Console", "Broken Clock Jitter", "Sub-2 Monster Rumble", "Shimmer +12 Bit Cloud",
  "Bandpass Radio Trash", "Lo-Fi Warm Tape Bits", "Metallic Ring Alias", "Extreme 1.5-Bit Gate",
  "Init Clean", "12-Bit Vintage Warmth", "14-Bit Parallel Drum", "8-Bit Hyperpop Edge",
  "Lo-Fi Jitter Tilt Warm", "Radio Grit Bandpass", "Sub-Safe High Alias",
}

-- The parameters in order as both formats name them; the last one is each format's own
-- ("Bypass" in VST 2.4, the host's "Enabled" in LV2).
local SHARED_NAMES = {
  "Drive", "DrvMode", "Gate", "PreTone", "Bits", "Rate", "Jitter", "AAlias", "CrsMode",
  "DiveAmt", "DiveTrg", "DiveSt", "DiveSpd", "DiveSyn", "DiveCrv", "DiveLnk", "Sub1Oct",
  "Sub2Oct", "OctUp", "CutHz", "Reso", "FltMode", "SubKeep", "Mix", "Output",
}

function ardour.parameterNames(lastName)
  local names = {table.unpack(SHARED_NAMES)}
  names[#names + 1] = lastName
  return names
end

-- A printer whose lines start with prefix, which the shell script around the session picks out
-- of Ardour's own chatter.
function ardour.reporter(prefix)
  return function(fmt, ...)
    print(prefix .. string.format(fmt, ...))
  end
end

-- A failed check raises an error, which makes ardour7-lua exit with status 1.
function ardour.check(ok, fmt, ...)
  if not ok then
    error("FAILED: " .. string.format(fmt, ...), 0)
  end
end
local check = ardour.check

-- The dummy backend needs no sound card, so the sessions run on any build machine; device picks
-- one of its inputs (silence when none is named). Answers the backend.
function ardour.startEngine(device)
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  check(backend ~= nil, "Ardour has no \"None (Dummy)\" audio backend")
  if device ~= nil then
    check(backend:set_device_name(device) == 0, "the dummy backend offers no \"%s\"", device)
  end
  return backend
end

function ardour.parameterValue(proc, index)
  local value, ok = ARDOUR.LuaAPI.get_processor_param(proc, index, true)
  return value
end

function ardour.newStereoTrack(session, name)
  local tracks = session:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true)
  check(tracks:size() == 1, "Ardour could not create the track \"%s\"", name)
  return tracks:front()
end

-- Inserts the plug-in name of the given type at position on route; answers the processor and
-- its plug-in.
function ardour.insertPlugin(session, route, position, name, type)
  local proc = ARDOUR.LuaAPI.new_plugin(session, name, type, "")
  check(not proc:isnil(), "Ardour does not know the plug-in %s", name)
  check(route:add_processor_by_index(proc, position, nil, true) == 0,
        "Ardour could not insert %s on \"%s\"", name, route:name())
  return proc, proc:to_insert():plugin(0)
end

-- The factory program as the preset Ardour lists it under for a VST 2.4 plug-in,
-- "VST:<id>:<4-digit number>", and that URI.
function ardour.vstPreset(plugin, program)
  local uri = string.format("VST:%d:%04d", ardour.UNIQUE_ID, program)
  return plugin:preset_by_uri(uri), uri
end

-- Saves the session under its own name, or as snapshot when one is given.
function ardour.save(session, snapshot)
  check(session:save_state(snapshot or "", false, false, false, false, false) == 0,
        "Ardour could not save the session%s", snapshot and (" as " .. snapshot) or "")
end

-- The plug-in at position on the track of a session loaded again. A plug-in Ardour cannot load
-- again comes back as a stub under the same name, so the caller still checks its parameters.
function ardour.reloadedPlugin(session, trackName, position)
  local route = session:route_by_name(trackName)
  check(not route:isnil(), "the reloaded session has no track \"%s\"", trackName)
  local proc = route:nth_plugin(position)
  check(not proc:isnil(), "the reloaded track has no plug-in at position %d", position)
  local plugin = proc:to_insert():plugin(0)
  check(plugin:name() == ardour.PLUGIN_NAME, "the reloaded plug-in is \"%s\"", plugin:name())
  return proc, plugin
end

return ardour
