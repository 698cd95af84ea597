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

local ardour = dofile(os.getenv("TAVREN_ARDOUR_HELPERS"))
local check = ardour.check
local say = ardour.reporter("host: ")
local value = ardour.parameterValue
local EXPECTED_NAMES = ardour.parameterNames("Enabled")
local FACTORY_PROGRAMS = ardour.FACTORY_PROGRAMS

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

local function createSession(dir)
  ardour.startEngine()
  local session = create_session(dir, "host", 48000)
  check(session ~= nil, "Ardour could not create a session in %s", dir)
  local track = ardour.newStereoTrack(session, "Grind")
  local proc, plugin = ardour.insertPlugin(session, track, 0, URI, ARDOUR.PluginType.LV2)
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
  ardour.save(session)
  say("session saved")
  close_session()
end

local function reloadSession(dir, expected)
  local values = {}
  for v in string.gmatch(expected, "%S+") do
    values[#values + 1] = tonumber(v)
  end
  check(#values == #EXPECTED_NAMES, "%d values given, expected %d", #values, #EXPECTED_NAMES)
  ardour.startEngine()
  local session = load_session(dir, "host")
  check(session ~= nil, "Ardour could not load the session in %s", dir)
  local proc, plugin = ardour.reloadedPlugin(session, "Grind", 0)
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
