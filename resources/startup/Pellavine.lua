-- Start-up script of Pellavine Design Studio.
--
-- The build puts the installation settings in front of this text (the table StartupSettings:
-- DatabaseFile and BackupFolder below the program folder, DatabasePassword) and seals the whole.
-- The program hands over GCrypt, Cnn, Web, fMain and rsTexts and sets AppPath to its folder.

local function Setting(name, default)
    if StartupSettings ~= nil and StartupSettings[name] ~= nil then
        return StartupSettings[name]
    end
    return default
end

-- A path below the program folder; an absolute setting stays as it is.
local function BelowProgram(path)
    if string.sub(path, 1, 1) == "/" then
        return path
    end
    return AppPath .. "/" .. path
end

-- Opens the main database on Cnn.
function Init()
    if AppPath == nil or AppPath == "" then
        error("The program folder is not known")
    end
    local path = BelowProgram(Setting("DatabaseFile", "Database/Pellavine.db"))
    if not Cnn:OpenDB(path, Setting("DatabasePassword", "")) then
        error("Cannot open the main database " .. path .. ": " .. tostring(Cnn.LastError))
    end
end

-- Called once the main window is shown; the program relies on nothing done here. It shows the
-- program's version in the title bar and notes the configured language for the script's own use.
function Language()
    local version = Setting("ProgramVersion", "")
    if fMain ~= nil and version ~= "" then
        fMain.TitleBarVersion = version
    end
    LanguageID = 2
    if Cnn ~= nil and Cnn.IsOpen then
        local ok, rs = pcall(function() return Cnn:Query("Select Settings From Config") end)
        if ok and rs ~= nil and rs.RecordCount > 0 then
            local id = string.match(tostring(rs:ValueMatrix(0, 0)), '"Language_ID"%s*:%s*(%d+)')
            if id ~= nil then
                LanguageID = tonumber(id)
            end
        end
    end
    return LanguageID
end

-- A text of the handed-over texts (the user's language): the key's Text, or its Tooltip; the default
-- where they are not there.
local function Text(key, column, default)
    local ok, text = pcall(function()
        local name, value
        for i = 0, rsTexts.FieldCount - 1 do
            local field = string.lower(tostring(rsTexts:FieldName(i)))
            if field == "name" then
                name = i
            elseif field == string.lower(column) then
                value = i
            end
        end
        for row = 0, rsTexts.RecordCount - 1 do
            if rsTexts:ValueMatrix(row, name) == key then
                return rsTexts:ValueMatrix(row, value)
            end
        end
    end)
    if ok and text ~= nil and tostring(text) ~= "" then
        return tostring(text)
    end
    return default
end

-- Copies the open main database with the online backup to BackupFolder/Pellavine_<stamp>.db.
-- An existing copy is never replaced, nor read: the second backup within one minute fails with a message.
function Backup(stamp)
    if Cnn == nil or not Cnn.IsOpen then
        error("The main database is not open")
    end
    stamp = tostring(stamp)
    if not string.match(stamp, "^%d%d%d%d%d%d%d%d%d%d%d%d$") then
        error("Not a backup time stamp: " .. stamp)
    end
    local target = BelowProgram(Setting("BackupFolder", "Backup")) .. "/Pellavine_" .. stamp .. ".db"
    if not Cnn:BackupTo(target) then
        error(Text("BackupExists", "Text", "The backup of this minute exists already and is kept:") .. " " .. target ..
              "\n" .. Text("BackupExists", "Tooltip", "A new backup can be made from the next minute on."))
    end
    return target
end
