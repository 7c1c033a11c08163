-- Puts each plug-in on a track, sets parameters, saves, reopens, and looks for them again.

local formats = {
    { name = "VST2", type = ARDOUR.PluginType.LXVST, id = tostring (0x65327839) },
    { name = "VST3", type = ARDOUR.PluginType.VST3, id = "565354653278396D61726E697661756C" },
}
local settings = { ["Master Gain"] = 0.75, ["Cab IR3 Pan"] = 0.25, ["EQ Band24 Gain"] = 0.625 }
local folder = os.getenv ("HOME") .. "/session"

local function indexOf (insert, label)
    local plugin = insert:to_insert ():plugin (0)
    for index = 0, plugin:parameter_count () - 1 do
        if plugin:parameter_label (index) == label then
            return index
        end
    end
    error ("no parameter " .. label)
end

local function startEngine ()
    assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
end

startEngine ()
assert (create_session (folder, "session", 48000))

for _, format in ipairs (formats) do
    local track = Session:new_audio_track (2, 2, nil, 1, format.name, ARDOUR.PresentationInfo.max_order,
                                           ARDOUR.TrackMode.Normal, true):front ()
    local insert = ARDOUR.LuaAPI.new_plugin (Session, "Marnivault", format.type, "")
    assert (not insert:isnil (), format.name .. " was not found")
    assert (insert:to_insert ():plugin (0):unique_id () == format.id, format.name .. " has the wrong identifier")
    assert (track:add_processor_by_index (insert, 0, nil, true) == 0)

    for label, value in pairs (settings) do
        assert (ARDOUR.LuaAPI.set_processor_param (insert, indexOf (insert, label), value))
    end
end

-- VST3 parameter changes travel with the audio.
sleep (2)
assert (Session:save_state ("", false, false, false, false, false) == 0)
close_session ()

startEngine ()
assert (load_session (folder, "session"))
sleep (1)

for _, format in ipairs (formats) do
    local insert = Session:route_by_name (format.name):nth_plugin (0)
    assert (not insert:isnil (), format.name .. " is gone")
    for label, value in pairs (settings) do
        local found = ARDOUR.LuaAPI.get_processor_param (insert, indexOf (insert, label), false)
        assert (math.abs (found - value) < 1e-6, format.name .. ": " .. label .. " came back as " .. found)
    end
end

close_session ()
print ("Both plug-ins came back")
