-- The plug-in against the chain of four it stands in for, in one headless Ardour session, for
-- bench/ardour_bench.sh:
--
--   ardour7-lua ardour_bench.lua SESSION_DIR SECONDS
--
-- Five stereo buses take the same input, the dummy backend's uniform white noise brought to
-- peaks at -12 dBFS by each bus's trim: one bus carries TavrenGrind on factory program 0, the
-- others a bit crusher, a pitch shifter, a filter and a wavefolder, one plug-in each. After
-- SECONDS of processing, each plug-in's own timing as Ardour keeps it (microseconds per process
-- cycle: minimum, maximum, mean, deviation) is printed on lines that start with "bench: ".

local SESSION_DIR = assert(arg[1], "usage: ardour_bench.lua SESSION_DIR SECONDS")
local SECONDS = tonumber(arg[2] or "20")
local RATE = 48000
-- The dummy backend's uniform noise peaks at -16 dBFS; +4 dB of trim brings it to -12 dBFS.
local TRIM_DB = 4.0

local ardour = dofile(os.getenv("TAVREN_ARDOUR_HELPERS"))
local check = ardour.check
local say = ardour.reporter("bench: ")

local CHAIN = {
  {bus = "TavrenGrind", name = ardour.PLUGIN_NAME, type = ARDOUR.PluginType.LXVST},
  {bus = "Crusher", name = "http://calf.sourceforge.net/plugins/Crusher",
   type = ARDOUR.PluginType.LV2},
  {bus = "Pitch", name = "http://calf.sourceforge.net/plugins/Pitch", type = ARDOUR.PluginType.LV2},
  {bus = "Filter", name = "http://calf.sourceforge.net/plugins/Filter",
   type = ARDOUR.PluginType.LV2},
  {bus = "Foldover", name = "http://plugin.org.uk/swh-plugins/foldover",
   type = ARDOUR.PluginType.LV2},
}

ardour.startEngine("Uniform White Noise")
local session = create_session(SESSION_DIR, "bench", RATE)
check(session ~= nil, "Ardour could not create a session in %s", SESSION_DIR)
say("Ardour at %d Hz, %d frames per cycle", session:nominal_sample_rate(),
    session:get_block_size())

local inserts = {}
for _, entry in ipairs(CHAIN) do
  local routes = session:new_audio_route(2, 2, nil, 1, entry.bus,
                                         ARDOUR.PresentationInfo.Flag.AudioBus,
                                         ARDOUR.PresentationInfo.max_order)
  check(routes:size() == 1, "Ardour could not create the bus %s", entry.bus)
  local bus = routes:front()
  bus:input():disconnect_all(nil)
  bus:input():audio(0):connect("system:capture_1")
  bus:input():audio(1):connect("system:capture_2")
  bus:trim_control():set_value(10 ^ (TRIM_DB / 20), PBD.GroupControlDisposition.NoGroup)
  local proc, plugin = ardour.insertPlugin(session, bus, 0, entry.name, entry.type)
  if entry.type == ARDOUR.PluginType.LXVST then
    local preset = ardour.vstPreset(plugin, 0)
    check(preset ~= nil and plugin:load_preset(preset), "factory program 0 did not load")
  end
  say("bus %-11s %s", entry.bus, plugin:name())
  inserts[#inserts + 1] = {bus = entry.bus, insert = proc:to_insert()}
end

ARDOUR.LuaAPI.usleep(math.floor(SECONDS * 1000000))

for _, entry in ipairs(inserts) do
  local ok, stats = entry.insert:get_stats(0, 0, 0, 0)
  check(ok, "Ardour kept no timing for %s", entry.bus)
  say("timing %-11s min %d max %d mean %.2f dev %.2f", entry.bus, stats[1], stats[2], stats[3],
      stats[4])
end
close_session()
