-- Drives a headless Ardour session around the plug-in, for tests/ardour/host_test.sh.
--
--   ardour7-lua host_session.lua create SESSION_DIR
--       new session "host" with a stereo track "Grind" and the plug-in on it; checks the 26
--       parameter names, selects factory program PROGRAM, sets Drive to DRIVE and saves.
--   ardour7-lua host_session.lua reload SESSION_DIR CHUNK SNAPSHOT
--       loads the session again, checks that every parameter the plug-in reports equals the
--       value in CHUNK (the chunk text the first save stored) and saves the snapshot SNAPSHOT,
--       so that the script around it can compare the plug-in's chunk after the reload.
--
-- Every line meant for the reader starts with "host: "; Ardour's own chatter does not. A failed
-- check raises an error, which makes ardour7-lua exit with status 1.

local PROGRAM = 4
local DRIVE = 0.25
local TOLERANCE = 1e-6

local EXPECTED_NAMES = {
  "Drive", "DrvMode", "Gate", "PreTone", "Bits", "Rate", "Jitter", "AAlias", "CrsMode",
  "DiveAmt", "DiveTrg", "DiveSt", "DiveSpd", "DiveSyn", "DiveCrv", "DiveLnk", "Sub1Oct",
  "Sub2Oct", "OctUp", "CutHz", "Reso", "FltMode", "SubKeep", "Mix", "Output", "Bypass",
}

-- The plug-in's unique ID 'TvGr' as the integer Ardour keys its factory presets with.
local UNIQUE_ID = 1417037682

local function say(fmt, ...)
  print("host: " .. string.format(fmt, ...))
end

local function check(ok, fmt, ...)
  if not ok then
    error("FAILED: " .. string.format(fmt, ...), 0)
  end
end

local function startEngine()
  -- The dummy backend needs no sound card, so the test runs on any build machine.
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  check(backend ~= nil, "Ardour has no \"None (Dummy)\" audio backend")
end

local function parameterValue(proc, index)
  local value, ok = ARDOUR.LuaAPI.get_processor_param(proc, index, true)
  return value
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

  local proc = ARDOUR.LuaAPI.new_plugin(session, "TavrenGrind", ARDOUR.PluginType.LXVST, "")
  check(not proc:isnil(), "Ardour does not know a VST plug-in called TavrenGrind")
  check(track:add_processor_by_index(proc, 0, nil, true) == 0,
        "Ardour could not insert the plug-in on the track")
  local plugin = proc:to_insert():plugin(0)
  say("plug-in \"%s\" inserted on track \"Grind\"", plugin:name())

  local count = plugin:parameter_count()
  check(count == #EXPECTED_NAMES, "Ardour sees %d parameters, expected %d", count,
        #EXPECTED_NAMES)
  local names = {}
  for i = 0, count - 1 do
    local name = plugin:parameter_label(i)
    names[#names + 1] = name
    check(name == EXPECTED_NAMES[i + 1], "parameter %d is called \"%s\", expected \"%s\"", i,
          name, EXPECTED_NAMES[i + 1])
  end
  say("%d parameter names as expected: %s", count, table.concat(names, " "))

  -- Ardour lists the factory programs as presets "VST:<id>:<4-digit number>" and selects one
  -- through effSetProgram, which loads the program's values into the parameters.
  local uri = string.format("VST:%d:%04d", UNIQUE_ID, PROGRAM)
  local preset = plugin:preset_by_uri(uri)
  check(preset ~= nil, "Ardour lists no factory preset %s", uri)
  check(plugin:load_preset(preset), "Ardour could not load the factory preset %s", uri)
  local programDrive = parameterValue(proc, 0)
  say("factory program %d selected through preset %s: Drive %.6f", PROGRAM, uri, programDrive)
  -- Otherwise setting Drive below could not be told apart from the program's own value.
  check(math.abs(programDrive - DRIVE) > 0.01, "program %d already has Drive at %.6f", PROGRAM,
        DRIVE)

  check(ARDOUR.LuaAPI.set_processor_param(proc, 0, DRIVE), "Ardour could not set Drive")
  local drive = parameterValue(proc, 0)
  check(math.abs(drive - DRIVE) <= TOLERANCE, "Drive reads %.9f after setting %.6f", drive,
        DRIVE)
  say("Drive set to %.6f, the plug-in reports %.9f", DRIVE, drive)

  check(session:save_state("", false, false, false, false, false) == 0,
        "Ardour could not save the session")
  say("session saved in %s", session:path())
  close_session()
end

local function chunkValues(chunk)
  local program, values = string.match(chunk, "^TAVRENGRIND_V1:(%d+):(.*)$")
  check(program ~= nil, "not a chunk text: %s", chunk)
  local list = {}
  for value in string.gmatch(values, "([^,]*),") do
    list[#list + 1] = tonumber(value)
  end
  check(#list == #EXPECTED_NAMES, "the chunk holds %d values, expected %d", #list,
        #EXPECTED_NAMES)
  return tonumber(program), list
end

local function findPlugin(session)
  local route = session:route_by_name("Grind")
  check(not route:isnil(), "the reloaded session has no track \"Grind\"")
  local proc = route:nth_plugin(0)
  check(not proc:isnil(), "the reloaded track has no plug-in")
  -- A plug-in Ardour cannot load again comes back as a stub under the same name, without
  -- parameters; the count tells the two apart.
  local plugin = proc:to_insert():plugin(0)
  check(plugin:name() == "TavrenGrind", "the reloaded plug-in is \"%s\"", plugin:name())
  check(plugin:parameter_count() == #EXPECTED_NAMES,
        "the reloaded plug-in has %d parameters", plugin:parameter_count())
  return proc
end

local function reloadSession(dir, chunk, snapshot)
  local program, expected = chunkValues(chunk)
  check(program == PROGRAM, "the saved chunk holds program %d, expected %d", program, PROGRAM)
  check(math.abs(expected[1] - DRIVE) <= TOLERANCE, "the saved chunk holds Drive %.6f",
        expected[1])

  startEngine()
  local session = load_session(dir, "host")
  check(session ~= nil, "Ardour could not load the session in %s", dir)
  local proc = findPlugin(session)

  local drive = parameterValue(proc, 0)
  check(math.abs(drive - DRIVE) <= TOLERANCE, "Drive reads %.9f after the reload, expected %.6f",
        drive, DRIVE)
  say("after the reload Drive reads %.9f", drive)
  for i = 0, #EXPECTED_NAMES - 1 do
    local value = parameterValue(proc, i)
    check(math.abs(value - expected[i + 1]) <= TOLERANCE,
          "%s reads %.9f after the reload, the chunk holds %.6f", EXPECTED_NAMES[i + 1], value,
          expected[i + 1])
  end
  say("all %d parameters equal the saved chunk's values", #EXPECTED_NAMES)

  check(session:save_state(snapshot, false, false, false, false, false) == 0,
        "Ardour could not save the snapshot %s", snapshot)
  say("snapshot \"%s\" saved", snapshot)
  close_session()
end

local mode = arg[1]
if mode == "create" and arg[2] then
  createSession(arg[2])
elseif mode == "reload" and arg[4] then
  reloadSession(arg[2], arg[3], arg[4])
else
  error("usage: host_session.lua create DIR | reload DIR CHUNK SNAPSHOT", 0)
end
