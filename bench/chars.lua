-- Benchmark: characters in an array, compared, read as codes and made
-- from codes again.
local s = {}
local count = 0
for i = 1, 100000 do
  s[i] = string.char(97 + i % 26)
end
for pass = 1, 30 do
  for i = 1, 100000 do
    local c = s[i]
    if c == "e" then
      count = count + 1
    end
    s[i] = string.char(97 + (string.byte(c) - 96) % 26)
  end
end
print(count)
