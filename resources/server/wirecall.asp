<%@ Language="Lua" %>
<%
-- One remote procedure call: the request body goes in, the answer body comes out.
local RPC = CreateObject("Wirecall.cRPC")
RPC:HandleRequest(Server, Session, Request, Response)
%>
