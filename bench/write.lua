-- Benchmark: text built up with io.write, item by item.
local i
for k = 1, 200000 do
  i = k
  io.write("item ", i, ", ")
  if i % 10 == 0 then
    io.write("\n")
  end
end
io.write("done ", i, "\n")
