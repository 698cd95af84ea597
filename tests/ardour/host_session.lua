-- Drives a headless Ardour session around the plug-in, for tests/ardour/host_test.sh.
--
--   ardour7-lua host_session.lua create SESSION_DIR
--       new session "host" with a stereo track "Grind", a sine generator and the plug-in on it;
--       checks the 26 parameter names and the 30 program names, selects factory program
--       PROGRAM, sets Drive to DRIVE, exports the track's audio, changes Output, exports again
--       (the level must change) and saves.
--   ardour7-lua host_session.lua reload SESSION_DIR CHUNK SNAPSHOT [LEVEL]
--       loads the session again, checks that every parameter the plug-in reports equals the
--       value in CHUNK (the chunk text the last save stored) and, given LEVEL, that an export
--       has that level again; saves the snapshot SNAPSHOT, so that the script around it can
--       compare the plug-in's chunk after the reload.
--   ardour7-lua host_session.lua cycle SESSION_DIR CHUNK LEVEL OUTPUT
--       as reload, then sets Output to OUTPUT, exports (the level must change) and saves the
--       session under its own name, for the next cycle to load.
--
-- An export's level is printed as "host: level <dB>", which the script around it passes back
-- as LEVEL, written "dB:<dB>".
-- Every line meant for the reader starts with "host: "; Ardour's own chatter does not. A failed
-- check raises an error, which makes ardour7-lua exit with status 1.

local PROGRAM = 4
local DRIVE = 0.25
local TOLERANCE = 1e-6
local OUTPUT_INDEX = 24
-- The first change of Output after the program: -6 dB.
local FIRST_OUTPUT = 0.4
-- A second and a half of audio at the session's rate, of which the level counts all after the
-- first half second: the generator and the plug-in's smoothers glide in at the start of an
-- export, differently in a session just loaded.
local EXPORT_SAMPLES = 72000
local LEVEL_SKIP_SAMPLES = 24000
-- An export of the same state reaches the same level within this; a change of Output by 3 dB
-- or more moves it by far more.
local LEVEL_TOLERANCE_DB = 0.25
local LEVEL_CHANGE_DB = 1.5
-- The session's "WAV @ session-rate" export preset (16-bit PCM).
local WAV_PRESET = "75969a1c-3133-4694-864b-a1fa50e43348"

local ardour = dofile(os.getenv("TAVREN_ARDOUR_HELPERS"))
local check = ardour.check
local say = ardour.reporter("host: ")
local parameterValue = ardour.parameterValue
local EXPECTED_PROGRAMS = ardour.FACTORY_PROGRAMS
local EXPECTED_NAMES = ardour.parameterNames("Bypass")

-- The RMS level in dB of a 16-bit PCM WAV file Ardour wrote, over its samples after the first
-- LEVEL_SKIP_SAMPLES frames.
local function wavLevel(path)
  local file = io.open(path, "rb")
  check(file ~= nil, "the export wrote no file %s", path)
  local bytes = file:read("a")
  file:close()
  check(bytes:sub(1, 4) == "RIFF" and bytes:sub(9, 12) == "WAVE", "%s is no WAV file", path)
  -- Walks the chunks to "data"; Ardour may put others before it.
  local at = 13
  local channels, bits, dataStart, dataEnd = 0, 0, nil, nil
  while at + 8 <= #bytes do
    local id = bytes:sub(at, at + 3)
    local size = string.unpack("<I4", bytes, at + 4)
    if id == "fmt " then
      channels = string.unpack("<I2", bytes, at + 8 + 2)
      bits = string.unpack("<I2", bytes, at + 8 + 14)
    elseif id == "data" then
      dataStart, dataEnd = at + 8, math.min(at + 8 + size - 1, #bytes)
      break
    end
    at = at + 8 + size + (size % 2)
  end
  check(bits == 16 and channels > 0, "%s holds %d channels of %d bits, expected 16", path,
        channels, bits)
  check(dataStart ~= nil, "%s has no audio data", path)
  local sum, count = 0.0, 0
  for pos = dataStart + 2 * channels * LEVEL_SKIP_SAMPLES, dataEnd - 1, 2 do
    local sample = string.unpack("<i2", bytes, pos) / 32768.0
    sum = sum + sample * sample
    count = count + 1
  end
  check(count > 0, "%s holds no samples after the first %d frames", path, LEVEL_SKIP_SAMPLES)
  check(sum > 0, "the export of %s is silent", path)
  return 10.0 * math.log(sum / count, 10)
end

-- Exports the start of the session (the track runs the generator and the plug-in) and
-- answers the file's level.
local function exportLevel(session, name)
  local folder = session:path() .. "/levels"
  os.execute("mkdir -p '" .. folder .. "'")
  local export = session:simple_export()
  export:set_name(name)
  export:set_folder(folder)
  export:set_range(0, EXPORT_SAMPLES)
  check(export:set_preset(WAV_PRESET), "Ardour has no WAV export preset")
  check(export:check_outputs(), "Ardour has nothing to export")
  check(export:run_export(), "Ardour could not export %s", name)
  local level = wavLevel(folder .. "/" .. name .. ".wav")
  say("level %.3f", level)
  return level
end

local function setOutput(proc, value)
  check(ARDOUR.LuaAPI.set_processor_param(proc, OUTPUT_INDEX, value),
        "Ardour could not set Output")
  local got = parameterValue(proc, OUTPUT_INDEX)
  check(math.abs(got - value) <= TOLERANCE, "Output reads %.9f after setting %.6f", got, value)
end

-- Exports after a change of Output and checks that the level moved; answers the new level.
local function exportAfterChange(session, proc, name, value, before)
  setOutput(proc, value)
  say("Output set to %.6f", value)
  local after = exportLevel(session, name)
  check(math.abs(after - before) >= LEVEL_CHANGE_DB,
        "the export's level stayed at %.3f dB (%.3f dB before) after Output changed", after,
        before)
  return after
end

-- Ardour lists the factory programs as presets under their names, which it asks for only from
-- a plug-in that declares interface version 2 or later.
local function checkProgramNames(plugin)
  for i = 0, #EXPECTED_PROGRAMS - 1 do
    local preset, uri = ardour.vstPreset(plugin, i)
    check(preset ~= nil, "Ardour lists no factory preset %s", uri)
    check(preset.label == EXPECTED_PROGRAMS[i + 1], "preset %s is \"%s\", expected \"%s\"", uri,
          preset.label, EXPECTED_PROGRAMS[i + 1])
  end
  check(ardour.vstPreset(plugin, #EXPECTED_PROGRAMS) == nil,
        "Ardour lists more than %d factory presets", #EXPECTED_PROGRAMS)
  say("%d factory programs listed by name, from \"%s\" to \"%s\"", #EXPECTED_PROGRAMS,
      EXPECTED_PROGRAMS[1], EXPECTED_PROGRAMS[#EXPECTED_PROGRAMS])
end

local function createSession(dir)
  ardour.startEngine()
  local session = create_session(dir, "host", 48000)
  check(session ~= nil, "Ardour could not create a session in %s", dir)
  local track = ardour.newStereoTrack(session, "Grind")

  -- The audio the exports run through the plug-in: a steady sine, from the generator Ardour
  -- ships, before the plug-in on the track.
  local generator = ARDOUR.LuaAPI.new_luaproc(session, "SinGen")
  check(not generator:isnil(), "Ardour has no SinGen generator")
  check(track:add_processor_by_index(generator, 0, nil, true) == 0,
        "Ardour could not insert the generator on the track")
  local proc, plugin =
    ardour.insertPlugin(session, track, 1, ardour.PLUGIN_NAME, ARDOUR.PluginType.LXVST)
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
  checkProgramNames(plugin)

  -- Ardour lists the factory programs as presets "VST:<id>:<4-digit number>" and selects one
  -- through effSetProgram, which loads the program's values into the parameters.
  local preset, uri = ardour.vstPreset(plugin, PROGRAM)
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

  local before = exportLevel(session, "created")
  exportAfterChange(session, proc, "changed", FIRST_OUTPUT, before)

  ardour.save(session)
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
  -- The generator comes first on the track, the plug-in second.
  local proc, plugin = ardour.reloadedPlugin(session, "Grind", 1)
  -- A stub has no parameters; the count tells it from the plug-in.
  check(plugin:parameter_count() == #EXPECTED_NAMES,
        "the reloaded plug-in has %d parameters", plugin:parameter_count())
  return proc
end

-- Loads the session and checks the plug-in's state against the chunk, and the level of an
-- export against level when one is given; answers the session, the plug-in and the level.
local function loadAndCheck(dir, chunk, level)
  local program, expected = chunkValues(chunk)
  check(program == PROGRAM, "the saved chunk holds program %d, expected %d", program, PROGRAM)
  check(math.abs(expected[1] - DRIVE) <= TOLERANCE, "the saved chunk holds Drive %.6f",
        expected[1])

  ardour.startEngine()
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

  local exported = nil
  if level ~= nil then
    exported = exportLevel(session, "reloaded")
    check(math.abs(exported - level) <= LEVEL_TOLERANCE_DB,
          "the export after the reload has level %.3f dB, before the save %.3f dB", exported,
          level)
  end
  return session, proc, exported
end

local function reloadSession(dir, chunk, snapshot, level)
  local session = loadAndCheck(dir, chunk, level)
  ardour.save(session, snapshot)
  say("snapshot \"%s\" saved", snapshot)
  close_session()
end

local function cycleSession(dir, chunk, level, output)
  local session, proc, exported = loadAndCheck(dir, chunk, level)
  exportAfterChange(session, proc, "cycled", output, exported)
  ardour.save(session)
  say("session saved")
  close_session()
end

-- Levels travel as "dB:<number>": a bare negative number would read as an option of ardour7-lua.
local function levelArgument(text)
  if text == nil then return nil end
  local number = tonumber(string.match(text, "^dB:(.*)$"))
  check(number ~= nil, "not a level: %s", text)
  return number
end

local mode = arg[1]
if mode == "create" and arg[2] then
  createSession(arg[2])
elseif mode == "reload" and arg[4] then
  reloadSession(arg[2], arg[3], arg[4], levelArgument(arg[5]))
elseif mode == "cycle" and arg[5] then
  cycleSession(arg[2], arg[3], levelArgument(arg[4]), tonumber(arg[5]))
else
  error("usage: host_session.lua create DIR | reload DIR CHUNK SNAPSHOT [LEVEL]"
        .. " | cycle DIR CHUNK LEVEL OUTPUT", 0)
end
