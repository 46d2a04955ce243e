object TMenuForm
end
