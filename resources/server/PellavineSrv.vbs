-- Remote database procedures of the Pellavine server (Lua).
-- The databases are SQLite files in the server's data folder (Server.DataFolder); a request names one
-- with DBName, otherwise the session's database from rpcPellavineCreateDB is used, else DefaultDb.
-- Calls on objects return the result followed by every argument after the call (by-reference
-- arguments), so a call passed on as the last argument is put in parentheses to keep its result only.
-- Only callers holding the server's caller token reach these procedures.

local DefaultDb = "Pellavine.db"

local function DbName()
  if jsIn:Exists("DBName") then return (jsIn:Prop("DBName")) end
  local name = (Session:Item("DBName"))
  if name ~= nil and name ~= "" then return name end
  return DefaultDb
end

local function Sql()
  local sql = (jsIn:Prop("SQL"))
  if sql == nil or sql == "" then error("No SQL was sent") end
  return sql
end

-- Sends the recordset as the answer's extra output with its RecordCount. The extra output travels only
-- when it shrinks under compression: a result that does not is answered with an error saying so, never
-- as a recordset without its rows. (A refusal of the server's memory has set the error already.)
local function SendRs(rs)
  jsOut:Prop("RecordCount", rs.RecordCount)
  if RPC:CompressRsSQLite(rs) or jsOut:Exists("Error") then return end
  error("The result (" .. rs.RecordCount .. " rows) was not sent: it does not shrink under compression")
end

-- Creates the database DBName when it is missing, runs SQL on it (for example CREATE TABLE statements)
-- and answers with its tables and views.
function rpcPellavineCreateDB()
  local name = (jsIn:Prop("DBName"))
  if name == nil or name == "" then error("No DBName was sent") end
  local cnn = Server:OpenDatabase(name, true, false)
  local sql = (jsIn:Prop("SQL"))
  if sql ~= nil and sql ~= "" and not cnn:ExecuteSql(sql) then error(cnn.LastError) end
  Session:Item("DBName", name)
  local rs = cnn:GetRs("SELECT name, type FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name")
  SendRs(rs)
end

-- Runs a query on a read-only connection and sends its rows.
function rpcPellavineGetRs()
  local cnn = Server:OpenDatabase(DbName(), false, true)
  local rs = cnn:GetRs(Sql())
  SendRs(rs)
end

-- Writes the pending changes of a recordset (sent as extra input) in one transaction.
function rpcPellavineUpdateBatchRs()
  if RPC.LenDst == 0 then error("No changes were sent") end
  local cnn = Server:OpenDatabase(DbName(), false, false)
  local rs = Server:NewRecordset()
  rs.Content = RPC.DstBytes
  rs:UpdateBatch(cnn)
  jsOut:Prop("Updated", true)
end

function rpcPellavineExecute()
  local cnn = Server:OpenDatabase(DbName(), false, false)
  if not cnn:ExecuteSql(Sql()) then error(cnn.LastError) end
  jsOut:Prop("AffectedRows", cnn.AffectedRows)
end
