-- Drives a headless Ardour session around the LV2 bundle, for tests/lv2/ardour_test.sh.
--
--   ardour7-lua ardour_session.lua create SESSION_DIR
--       new session "host" with a stereo track "Grind" and the plug-in on it; checks the 26
--       control names, finds each factory program among the presets by name, loads one, sets
--       Drive to DRIVE, prints every control's value in a "host: values" line and saves.
--   ardour7-lua ardour_session.lua reload SESSION_DIR VALUES
--       loads the session again and checks that every control reads as in VALUES.
--
-- Every line meant for the reader starts with "host: ". A failed check raises an error, which
-- makes ardour7-lua exit with status 1.

local URI = "urn:tavrenaudio:tavrengrind"
local PRESET = "2-Bit Neuro Fold"
local PRESET_DRIVE = 85
local DRIVE = 25
local TOLERANCE = 1e-4

local EXPECTED_NAMES = {
  "Drive", "DrvMode", "Gate", "PreTone", "Bits", "Rate", "Jitter", "AAlias", "CrsMode",
  "DiveAmt", "DiveTrg", "DiveSt", "DiveSpd", "DiveSyn", "DiveCrv", "DiveLnk", "Sub1Oct",
  "Sub2Oct", "OctUp", "CutHz", "Reso", "FltMode", "SubKeep", "Mix", "Output", "Enabled",
}

local FACTORY_PROGRAMS = {
  "Tavren Heavy Rock Dive", "Astral Alien Sub Dive", "1:47 Laser Bit Drop",
  "Auto-Transient Dive", "Sub-Octave Crusher", "2-Bit Neuro Fold", "Octave Up Alien",
  "Dark 8-Bit Reese", "Vintage 12-Bit Sampler", "Classic 12-Bit Crunch", "Alien Vowel Formant",
  "Diode Fuzz Divider", "Rectifier Octave Rip", "Slow Tape-Stop Crush", "Sub-Safe Club Crush",
  "Retro 4-Bit Console", "Broken Clock Jitter", "Sub-2 Monster Rumble", "Shimmer +12 Bit Cloud",
  "Bandpass Radio Trash", "Lo-Fi Warm Tape Bits", "Metallic Ring Alias", "Extreme 1.5-Bit Gate",
  "Init Clean", "12-Bit Vintage Warmth", "14-Bit Parallel Drum", "8-Bit Hyperpop Edge",
  "Lo-Fi Jitter Tilt Warm", "Radio Grit Bandpass", "Sub-Safe High Alias",
}

local function say(fmt, ...)
  print("host: " .. string.format(fmt, ...))
end

local function check(ok, fmt, ...)
  if not ok then
    error("FAILED: " .. string.format(fmt, ...), 0)
  end
end

local function startEngine()
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  check(backend ~= nil, "Ardour has no \"None (Dummy)\" audio backend")
end

-- The control inputs in port order, as Ardour's parameter numbers.
local function controls(plugin)
  local list = {}
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
      list[#list + 1] = i
    end
  end
  return list
end

local function value(proc, parameter)
  local v, ok = ARDOUR.LuaAPI.get_processor_param(proc, parameter, true)
  return v
end

local function createSession(dir)
  startEngine()
  local session = create_session(dir, "host", 48000)
  check(session ~= nil, "Ardour could not create a session in %s", dir)
  local tracks = session:new_audio_track(2, 2, nil, 1, "Grind",
                                         ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true)
  check(tracks:size() == 1, "Ardour could not create the track")
  local track = tracks:front()
  local proc = ARDOUR.LuaAPI.new_plugin(session, URI, ARDOUR.PluginType.LV2, "")
  check(not proc:isnil(), "Ardour does not know an LV2 plug-in %s", URI)
  check(track:add_processor_by_index(proc, 0, nil, true) == 0,
        "Ardour could not insert the plug-in on the track")
  local plugin = proc:to_insert():plugin(0)
  say("plug-in \"%s\" inserted on track \"Grind\"", plugin:name())

  local list = controls(plugin)
  check(#list == #EXPECTED_NAMES, "Ardour sees %d controls, expected %d", #list, #EXPECTED_NAMES)
  for n, i in ipairs(list) do
    check(plugin:parameter_label(i) == EXPECTED_NAMES[n], "control %d is called \"%s\"", n - 1,
          plugin:parameter_label(i))
  end
  say("%d controls named as expected", #list)

  for n, name in ipairs(FACTORY_PROGRAMS) do
    local preset = plugin:preset_by_label(name)
    check(preset ~= nil, "Ardour lists no preset \"%s\"", name)
    local uri = string.format("%s#preset%02d", URI, n)
    check(preset.uri == uri, "preset \"%s\" is %s, expected %s", name, preset.uri, uri)
  end
  check(plugin:preset_by_label("No Such Program") == nil, "Ardour finds any name as a preset")
  say("the %d factory programs listed as presets by name", #FACTORY_PROGRAMS)

  check(plugin:load_preset(plugin:preset_by_label(PRESET)), "Ardour could not load \"%s\"",
        PRESET)
  local presetDrive = value(proc, list[1])
  check(math.abs(presetDrive - PRESET_DRIVE) <= TOLERANCE, "\"%s\" gives Drive %.6f", PRESET,
        presetDrive)
  check(ARDOUR.LuaAPI.set_processor_param(proc, list[1], DRIVE), "Ardour could not set Drive")
  check(math.abs(value(proc, list[1]) - DRIVE) <= TOLERANCE, "Drive reads %.6f after setting %d",
        value(proc, list[1]), DRIVE)
  say("preset \"%s\" loaded, then Drive set to %d", PRESET, DRIVE)

  local values = {}
  for n, i in ipairs(list) do
    values[n] = string.format("%.6f", value(proc, i))
  end
  say("values %s", table.concat(values, " "))
  check(session:save_state("", false, false, false, false, false) == 0,
        "Ardour could not save the session")
  say("session saved")
  close_session()
end

local function reloadSession(dir, expected)
  local values = {}
  for v in string.gmatch(expected, "%S+") do
    values[#values + 1] = tonumber(v)
  end
  check(#values == #EXPECTED_NAMES, "%d values given, expected %d", #values, #EXPECTED_NAMES)
  startEngine()
  local session = load_session(dir, "host")
  check(session ~= nil, "Ardour could not load the session in %s", dir)
  local route = session:route_by_name("Grind")
  check(not route:isnil(), "the reloaded session has no track \"Grind\"")
  local proc = route:nth_plugin(0)
  check(not proc:isnil(), "the reloaded track has no plug-in")
  local plugin = proc:to_insert():plugin(0)
  check(plugin:name() == "TavrenGrind", "the reloaded plug-in is \"%s\"", plugin:name())
  local list = controls(plugin)
  check(#list == #EXPECTED_NAMES, "the reloaded plug-in has %d controls", #list)
  for n, i in ipairs(list) do
    local v = value(proc, i)
    check(math.abs(v - values[n]) <= TOLERANCE, "%s reads %.6f after the reload, saved %.6f",
          EXPECTED_NAMES[n], v, values[n])
  end
  say("after the reload all %d controls read as saved; Drive %.6f", #list, value(proc, list[1]))
  close_session()
end

local mode = arg[1]
if mode == "create" and arg[2] then
  createSession(arg[2])
elseif mode == "reload" and arg[3] then
  reloadSession(arg[2], arg[3])
else
  error("usage: ardour_session.lua create DIR | reload DIR VALUES", 0)
end
